#ifndef ORVANE_ISP_ISPCLIENT_H
#define ORVANE_ISP_ISPCLIENT_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "isp/ISPSignature.h"

// A customer of the service; it owns its contracts.
//
// The chosen contract is either one of the customer's own contracts (only
// pointed at) or a separate record that a reply named as its "standard"
// contract, which the customer then keeps apart from its list, so every
// contract has exactly one owner.
class ISPClient final {
 public:
  typedef std::vector<std::unique_ptr<ISPSignature>> Signatures;
  typedef std::map<std::string, std::string> Texts;

  ISPClient();
  ~ISPClient();
  ISPClient(const ISPClient&) = delete;
  ISPClient& operator=(const ISPClient&) = delete;

  const std::string& getId() const { return id_; }
  void setId(const std::string& id) { id_ = id; }
  const std::string& getName() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  const std::string& getDocument() const { return document_; }
  void setDocument(const std::string& document) { document_ = document; }

  const std::vector<std::string>& getEmails() const { return emails_; }
  void setEmails(const std::vector<std::string>& emails) { emails_ = emails; }
  // Appends a copy unless an equal text is already listed.
  void putEmail(const std::string& email);
  const std::vector<std::string>& getPhones() const { return phones_; }
  void setPhones(const std::vector<std::string>& phones) { phones_ = phones; }
  void putPhone(const std::string& phone);

  const Signatures& getSignatures() const { return signatures_; }
  void setSignatures(Signatures signatures);
  // Appends the contract unless it is null; the list then owns it.
  void putSignature(std::unique_ptr<ISPSignature> signature);

  // The chosen contract, or null.
  ISPSignature* getStandard() const { return standard_; }
  // Chooses a contract that someone else owns (normally one of the list).
  void setStandard(ISPSignature* signature);
  // Chooses a contract that belongs to no list; the customer keeps it.
  void setStandard(std::unique_ptr<ISPSignature> signature);

  const Texts& getParameters() const { return parameters_; }
  void setParameters(const Texts& parameters) { parameters_ = parameters; }
  const Texts& getMarks() const { return marks_; }
  void setMarks(const Texts& marks) { marks_ = marks; }

  // At least 9 characters, the ninth from the end being '9'.
  static bool isMobile(const std::string& phone);

 private:
  std::string id_;
  std::string name_;
  std::string document_;
  std::vector<std::string> emails_;
  std::vector<std::string> phones_;
  Signatures signatures_;
  std::unique_ptr<ISPSignature> separateStandard_;
  ISPSignature* standard_ = nullptr;
  Texts parameters_;
  Texts marks_;
};

#endif

#ifndef ORVANE_ISP_ISPSIGNATURE_H
#define ORVANE_ISP_ISPSIGNATURE_H

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "isp/ConnectionState.h"
#include "isp/ISPInvoice.h"

// One contract of a customer with its state; it owns the invoices of both
// its lists.
class ISPSignature final {
 public:
  typedef std::vector<std::unique_ptr<ISPInvoice>> Invoices;

  ISPSignature();
  virtual ~ISPSignature();
  ISPSignature(const ISPSignature&) = delete;
  ISPSignature& operator=(const ISPSignature&) = delete;

  const std::string& getId() const { return id_; }
  void setId(const std::string& id) { id_ = id; }
  const std::string& getAddressNumber() const { return addressNumber_; }
  void setAddressNumber(const std::string& number) { addressNumber_ = number; }

  const Invoices& getInvoices() const { return invoices_; }
  void setInvoices(Invoices invoices) { invoices_ = std::move(invoices); }
  // Appends the invoice unless it is null; the list then owns it.
  void putInvoice(std::unique_ptr<ISPInvoice> invoice);
  const Invoices& getOverdueInvoices() const { return overdueInvoices_; }
  void setOverdueInvoices(Invoices invoices) { overdueInvoices_ = std::move(invoices); }
  void putOverdueInvoice(std::unique_ptr<ISPInvoice> invoice);

  time_t getCreatedAt() const { return createdAt_; }
  void setCreatedAt(time_t createdAt) { createdAt_ = createdAt; }
  int getState() const { return state_; }
  void setState(int state) { state_ = state; }
  bool isBlocked() const { return blocked_; }
  void setBlocked(bool blocked) { blocked_ = blocked; }
  bool itCanUnlock() const { return canUnlock_; }
  void setCanUnlock(bool canUnlock) { canUnlock_ = canUnlock; }
  bool isUnderMaintenance() const { return underMaintenance_; }
  void setUnderMaintenance(bool underMaintenance) { underMaintenance_ = underMaintenance; }
  const std::string& getEndOfMaintenance() const { return endOfMaintenance_; }
  void setEndOfMaintenance(const std::string& end) { endOfMaintenance_ = end; }
  // The contract's own dialplan target, empty when it has none.
  const std::string& getForwarding() const { return forwarding_; }
  void setForwarding(const std::string& forwarding) { forwarding_ = forwarding; }

  bool hasOverdueInvoices() const { return !overdueInvoices_.empty(); }
  bool hasForwarding() const { return !forwarding_.empty(); }
  // Some overdue invoice has no bar code; open invoices are not examined.
  bool hasInvoiceExpired() const;

  // "unknown" for 0 and for any value outside the enumeration.
  static std::string toConnectionStateString(int state);
  // The state whose text equals the argument exactly; 0 for any other text.
  static int fromConnectionStateString(const std::string& text);

 private:
  std::string id_;
  std::string addressNumber_;
  Invoices invoices_;
  Invoices overdueInvoices_;
  time_t createdAt_ = 0;
  int state_ = ConnectionUnknown;
  bool blocked_ = true;
  bool canUnlock_ = true;
  bool underMaintenance_ = false;
  std::string endOfMaintenance_;
  std::string forwarding_;
};

#endif

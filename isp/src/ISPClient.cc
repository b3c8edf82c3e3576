/*
 * Keeps one client's emails and phones, each without duplicates, and owns the client's contracts
 * (ISPSignature records) in a list. One contract can be marked as the standard, either as a
 * pointer into that list or as a record owned apart from it. Replacing the list clears a standard
 * that pointed into the old list, so getStandard never returns a freed record.
 */
#include "isp/ISPClient.h"

#include <algorithm>

ISPClient::ISPClient() = default;

ISPClient::~ISPClient() = default;

void ISPClient::putEmail(const std::string& email) {
  // Linear search, so the first insertion order is kept and a repeated address is dropped
  // silently.
  if (std::find(emails_.begin(), emails_.end(), email) == emails_.end()) emails_.push_back(email);
}

void ISPClient::putPhone(const std::string& phone) {
  if (std::find(phones_.begin(), phones_.end(), phone) == phones_.end()) phones_.push_back(phone);
}

void ISPClient::setSignatures(Signatures signatures) {
  // A chosen contract of the old list would point at a freed record.
  for (const std::unique_ptr<ISPSignature>& signature : signatures_) {
    if (signature.get() == standard_) standard_ = nullptr;
  }
  signatures_ = std::move(signatures);
}

void ISPClient::putSignature(std::unique_ptr<ISPSignature> signature) {
  if (signature) signatures_.push_back(std::move(signature));
}

void ISPClient::setStandard(ISPSignature* signature) { standard_ = signature; }

void ISPClient::setStandard(std::unique_ptr<ISPSignature> signature) {
  // The separately owned record replaces any earlier one and becomes the standard, whether or not
  // the list holds contracts.
  separateStandard_ = std::move(signature);
  standard_ = separateStandard_.get();
}

bool ISPClient::isMobile(const std::string& phone) {
  // Treats a number as mobile when the ninth character from the end is '9'. For example, in
  // "11987654321" (11 characters) index 2 is '9', so it is mobile. A number shorter than nine
  // characters is never mobile.
  return phone.size() >= 9 && phone[phone.size() - 9] == '9';
}

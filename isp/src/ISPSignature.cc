/*
 * Stores a contract's invoices and overdue invoices, both ignoring null entries. It also converts
 * connection-state numbers to and from fixed texts using one table, so both directions always
 * agree.
 */
#include "isp/ISPSignature.h"

namespace {

// Indexed by ConnectionState.
const char* const kStateTexts[] = {"unknown", "without-connection", "connected", "paused",
                                   "blocked", "canceled", "no-wiring"};
// The count comes from the table itself, so adding a text extends both conversions.
const int kStateCount = sizeof(kStateTexts) / sizeof(kStateTexts[0]);

}  // namespace

ISPSignature::ISPSignature() = default;

ISPSignature::~ISPSignature() = default;

void ISPSignature::putInvoice(std::unique_ptr<ISPInvoice> invoice) {
  if (invoice) invoices_.push_back(std::move(invoice));
}

void ISPSignature::putOverdueInvoice(std::unique_ptr<ISPInvoice> invoice) {
  if (invoice) overdueInvoices_.push_back(std::move(invoice));
}

bool ISPSignature::hasInvoiceExpired() const {
  for (const std::unique_ptr<ISPInvoice>& invoice : overdueInvoices_) {
    // Only overdue invoices are checked, and one with an empty bar code is enough to return true.
    // Regular invoices are never looked at.
    if (invoice->getBarCode().empty()) return true;
  }
  return false;
}

std::string ISPSignature::toConnectionStateString(int state) {
  // Any out-of-range number, negative or past the table, reads as the text stored at
  // ConnectionUnknown rather than indexing out of bounds.
  if (state < 0 || state >= kStateCount) return kStateTexts[ConnectionUnknown];
  return kStateTexts[state];
}

int ISPSignature::fromConnectionStateString(const std::string& text) {
  for (int state = 0; state < kStateCount; ++state) {
    if (text == kStateTexts[state]) return state;
  }
  // Matching is exact and case-sensitive, so any text not in the table, including an empty one,
  // gives ConnectionUnknown.
  return ConnectionUnknown;
}

/*
 * Lists the places an ISP call can be forwarded to. Each entry is a destination key that the
 * plugin turns into dialplan text and passes to redirect.
 */
#ifndef ORVANE_ISP_IVRDESTINATION_H
#define ORVANE_ISP_IVRDESTINATION_H

// Where an ISP call is forwarded; Plugin::getDestinationValue gives the key
// text, "50001" for the first to "50031" for the last.
enum IvrDestination {
  // Only this entry has an explicit value. Each later one is one more than the entry before it, so
  // DestinationBlockedInvoiceSent is 30. Inserting, removing or moving an entry renumbers every
  // entry after it.
  DestinationKnowPlans = 0,
  DestinationClientAttemptLimit,
  DestinationServerNotReady,
  DestinationEscapeCode,
  DestinationClientNotFound,
  DestinationWithoutSignatures,
  DestinationRecall,
  DestinationInvoiceWithoutBarcode,
  DestinationNoInvoicePending,
  DestinationNotAboutInvoice,
  DestinationInvoiceSent,
  DestinationDebtOptionTwo,
  DestinationDebtOptionThree,
  DestinationDebtNoOption,
  DestinationDebtInvoice,
  DestinationBlockedNoOption,
  DestinationUnlockNotAvailable,
  DestinationUnlockTermsRejected,
  DestinationUnlockFailed,
  DestinationUnlockContinue,
  DestinationBillingQueue,
  DestinationPaused,
  DestinationCanceledWithDebt,
  DestinationCanceledWithoutDebt,
  DestinationUnknownWithDebt,
  DestinationUnknownWithoutDebt,
  DestinationWithoutConnectionWithDebt,
  DestinationWithoutConnectionWithoutDebt,
  DestinationUnknownState,
  DestinationBlockedWithoutInvoices,
  DestinationBlockedInvoiceSent,
};

#endif

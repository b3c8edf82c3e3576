#ifndef ORVANE_ISP_PLUGINFEATURES_H
#define ORVANE_ISP_PLUGINFEATURES_H

// The ISP module's feature switches, named after their keys in the
// configuration's "feature" object; all on unless the file turns one off.
struct PluginFeatures final {
  bool findClientByPhone = true;
  bool findClientByDocument = true;
  bool signatureUnlock = true;
  bool sendInvoice = true;
  bool sendProtocol = true;
  bool recall = true;
  bool informProtocol = true;
  bool externalProtocol = true;
  bool selfUpdateClientPhoneNumber = true;
  bool underMaintenance = true;
  bool eventManager = true;
};

#endif

#ifndef ORVANE_MVNO_CONTRACTSEARCHRESULT_H
#define ORVANE_MVNO_CONTRACTSEARCHRESULT_H

// What the search of the caller's mobile-line contracts found.
enum ContractSearchResult {
  NoContract = 1,
  NothingToActivate = 2,
  ContractFound = 3,
  SearchFailed = 4,
};

#endif

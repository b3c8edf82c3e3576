#ifndef ORVANE_DATA_RESULTTYPE_H
#define ORVANE_DATA_RESULTTYPE_H

// What a request or query result holds: a parsed JSON document or one table
// row. Stored and compared as int.
enum ResultType {
  ResultJson = 0,
  ResultTabular = 1,
};

#endif

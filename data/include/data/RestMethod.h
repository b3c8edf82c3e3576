#ifndef ORVANE_DATA_RESTMETHOD_H
#define ORVANE_DATA_RESTMETHOD_H

// Method codes of an HTTP request. Codes are stored and compared as int; a
// request keeps any other number unchanged.
enum RestMethod {
  RestGet = 0,
  RestPost = 1,
  RestPut = 2,
  RestDelete = 3,
};

#endif

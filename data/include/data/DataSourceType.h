#ifndef ORVANE_DATA_DATASOURCETYPE_H
#define ORVANE_DATA_DATASOURCETYPE_H

// Kind of a data source ("database" or "rest" in a template). Stored and
// compared as int.
enum DataSourceType {
  DataSourceUnset = 0,
  DataSourceDatabase = 1,
  DataSourceRest = 2,
  DataSourceOther = 3,
};

#endif

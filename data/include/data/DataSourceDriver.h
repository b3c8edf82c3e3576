#ifndef ORVANE_DATA_DATASOURCEDRIVER_H
#define ORVANE_DATA_DATASOURCEDRIVER_H

// SQL client library of a database data source ("pgsql", "mssql" or
// "mysql" in a template). Stored and compared as int.
enum DataSourceDriver {
  DriverPostgreSQL = 0,
  DriverMSSQL = 1,
  DriverMySQL = 2,
  DriverNone = 3,
};

#endif

#ifndef ORVANE_DBSYNC_DBSYNCDRIVER_H
#define ORVANE_DBSYNC_DBSYNCDRIVER_H

// The synchronisation tool's driver numbers (its own, not the data
// source's).
enum DbSyncDriver {
  DbSyncDriverMSSQL = 0,
  DbSyncDriverPostgreSQL = 1,
  DbSyncDriverMySQL = 2,
};

#endif

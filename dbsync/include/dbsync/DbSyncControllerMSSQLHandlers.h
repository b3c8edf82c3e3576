#ifndef ORVANE_DBSYNC_DBSYNCCONTROLLERMSSQLHANDLERS_H
#define ORVANE_DBSYNC_DBSYNCCONTROLLERMSSQLHANDLERS_H

#include <sybdb.h>

// The DB-Library message and error handlers of the synchronisation tool;
// both write on standard error.
int DbSyncControllerMSSQLMessageHandler(DBPROCESS* dbproc, DBINT msgno, int msgstate, int severity,
                                        char* msgtext, char* srvname, char* procname, int line);
int DbSyncControllerMSSQLHandlerError(DBPROCESS* dbproc, int severity, int dberr, int oserr,
                                      char* dberrstr, char* oserrstr);

#endif

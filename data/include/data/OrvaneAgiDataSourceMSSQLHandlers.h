#ifndef ORVANE_DATA_ORVANEAGIDATASOURCEMSSQLHANDLERS_H
#define ORVANE_DATA_ORVANEAGIDATASOURCEMSSQLHANDLERS_H

// DB-Library message and error handlers of the MS SQL Server driver. They
// are installed before every statement and write what they receive as
// notices through DebuggerTools.

struct tds_dblib_dbprocess;

// Server messages. 5701 and 5703 (context changes) are ignored; returns 1
// for a severity above 10, else 0. An error (a severity above 10) on a
// connection whose user data is set marks the bool it points to: the
// driver learns so of every statement of a batch that the server refused.
int OrvaneAgiDataSourceMSSQLMessageHandler(struct tds_dblib_dbprocess* dbproc, int msgno,
                                           int msgstate, int severity, char* msgtext,
                                           char* srvname, char* procname, int line);

// Library errors. Always returns INT_CANCEL (2): the failing library call
// returns a failure.
int OrvaneAgiDataSourceMSSQLHandlerError(struct tds_dblib_dbprocess* dbproc, int severity,
                                         int dberr, int oserr, char* dberrstr, char* oserrstr);

#endif

#include "dbsync/DbSyncControllerMSSQLHandlers.h"

#include <syberror.h>

#include <cstdio>

namespace {

const char* printable(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

int DbSyncControllerMSSQLMessageHandler(DBPROCESS* /*dbproc*/, DBINT msgno, int msgstate,
                                        int severity, char* msgtext, char* srvname, char* procname,
                                        int line) {
  // Changes of database and language context.
  if (msgno == 5701 || msgno == 5703) return 0;
  if (msgno > 0) {
    std::fprintf(stderr, "Msg %ld, Level %d, State %d\n", static_cast<long>(msgno), severity, msgstate);
    if (srvname != nullptr && srvname[0] != '\0') std::fprintf(stderr, "Server '%s', ", srvname);
    if (procname != nullptr && procname[0] != '\0') std::fprintf(stderr, "Procedure '%s', ", procname);
    if (line > 0) std::fprintf(stderr, "Line %d", line);
  }
  std::fprintf(stderr, "%s\n", printable(msgtext));
  return severity > 10 ? 1 : 0;
}

int DbSyncControllerMSSQLHandlerError(DBPROCESS* /*dbproc*/, int severity, int /*dberr*/, int oserr,
                                      char* dberrstr, char* oserrstr) {
  std::fprintf(stderr, "DB-Library error:\n\t%s\n", printable(dberrstr));
  if (severity == EXCOMM && (oserr != DBNOERR || oserrstr != nullptr)) {
    std::fprintf(stderr, "Net - Lib error % d:  %s\n", oserr, printable(oserrstr));
  }
  if (oserr != DBNOERR) std::fprintf(stderr, "Operating-system error:\n\t%s\n", printable(oserrstr));
  return INT_CANCEL;
}

/*
 * Loads the MariaDB client library once per process and binds each function the MySQL driver uses
 * into one static table. The table is handed out only while the library reports itself usable.
 */
#include "MariaDbLibrary.h"

#include "SharedLibrary.h"

const MariaDbLibrary* MariaDbLibrary::get() {
  // Both the library and the table are function-local statics. The first call loads and binds, and
  // every later call reuses that outcome, including a failure.
  static SharedLibrary library("libmariadb.so.3");
  static const MariaDbLibrary functions = [] {
    MariaDbLibrary loaded;
    library.open();
    ORVANE_BIND_FUNCTION(library, loaded.init, mysql_init);
    ORVANE_BIND_FUNCTION(library, loaded.options, mysql_options);
    ORVANE_BIND_FUNCTION(library, loaded.real_connect, mysql_real_connect);
    ORVANE_BIND_FUNCTION(library, loaded.error, mysql_error);
    ORVANE_BIND_FUNCTION(library, loaded.query, mysql_query);
    ORVANE_BIND_FUNCTION(library, loaded.store_result, mysql_store_result);
    ORVANE_BIND_FUNCTION(library, loaded.use_result, mysql_use_result);
    ORVANE_BIND_FUNCTION(library, loaded.next_result, mysql_next_result);
    ORVANE_BIND_FUNCTION(library, loaded.errnum, mysql_errno);
    ORVANE_BIND_FUNCTION(library, loaded.num_fields, mysql_num_fields);
    ORVANE_BIND_FUNCTION(library, loaded.fetch_fields, mysql_fetch_fields);
    ORVANE_BIND_FUNCTION(library, loaded.fetch_row, mysql_fetch_row);
    ORVANE_BIND_FUNCTION(library, loaded.fetch_lengths, mysql_fetch_lengths);
    ORVANE_BIND_FUNCTION(library, loaded.free_result, mysql_free_result);
    ORVANE_BIND_FUNCTION(library, loaded.close, mysql_close);
    ORVANE_BIND_FUNCTION(library, loaded.server_end, mysql_server_end);
    ORVANE_BIND_FUNCTION(library, loaded.get_socket, mysql_get_socket);
    ORVANE_BIND_FUNCTION(library, loaded.thread_id, mysql_thread_id);
    return loaded;
  }();
  // The table is built on every path. usable() alone decides whether callers get it or nullptr.
  return library.usable() ? &functions : nullptr;
}

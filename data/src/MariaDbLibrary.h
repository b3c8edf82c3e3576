#ifndef ORVANE_DATA_MARIADBLIBRARY_H
#define ORVANE_DATA_MARIADBLIBRARY_H

#include <mysql.h>

// The MariaDB client functions the MySQL driver uses, loaded from
// libmariadb.so.3 on the first query of the process. Each member is named
// after its function without the "mysql_" prefix; mysql_errno is errnum,
// since errno is a macro of the C library.
class MariaDbLibrary final {
 public:
  // The loaded functions; nullptr, after one line on standard error, when
  // the library or one of its functions cannot be loaded.
  static const MariaDbLibrary* get();

  decltype(&::mysql_init) init = nullptr;
  decltype(&::mysql_options) options = nullptr;
  decltype(&::mysql_real_connect) real_connect = nullptr;
  decltype(&::mysql_error) error = nullptr;
  decltype(&::mysql_query) query = nullptr;
  decltype(&::mysql_store_result) store_result = nullptr;
  decltype(&::mysql_use_result) use_result = nullptr;
  decltype(&::mysql_next_result) next_result = nullptr;
  decltype(&::mysql_errno) errnum = nullptr;
  decltype(&::mysql_num_fields) num_fields = nullptr;
  decltype(&::mysql_fetch_fields) fetch_fields = nullptr;
  decltype(&::mysql_fetch_row) fetch_row = nullptr;
  decltype(&::mysql_fetch_lengths) fetch_lengths = nullptr;
  decltype(&::mysql_free_result) free_result = nullptr;
  decltype(&::mysql_close) close = nullptr;
  decltype(&::mysql_server_end) server_end = nullptr;
  decltype(&::mysql_get_socket) get_socket = nullptr;
  decltype(&::mysql_thread_id) thread_id = nullptr;
};

#endif

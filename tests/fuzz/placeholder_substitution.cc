// Placeholder substitution on outside text: the head lines of the input
// are a parent row ("column=value", or "column" alone for an SQL NULL),
// values the source database holds; the rest is a child statement, run
// through the substitution of every driver. A statement that succeeds
// without any column must come out unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "dbsync/DbSyncDriver.h"
#include "dbsync/PlaceholderSubstitution.h"

namespace {

const size_t kColumns = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size);
  PlaceholderSubstitution::Bindings row;
  for (size_t line = 0; line < input.head().size() && line < kColumns; ++line) {
    const std::string& column = input.head()[line];
    const std::string::size_type equals = column.find('=');
    if (equals == std::string::npos) {
      row[column];
    } else {
      row[column.substr(0, equals)].set(column.substr(equals + 1));
    }
  }
  const PlaceholderSubstitution::Bindings none;
  for (int driver : {DbSyncDriverMSSQL, DbSyncDriverPostgreSQL, DbSyncDriverMySQL}) {
    std::string out, reason;
    PlaceholderSubstitution::substitute(input.body(), driver, row, out, reason);
    if (PlaceholderSubstitution::substitute(input.body(), driver, none, out, reason) &&
        out != input.body()) {
      std::abort();
    }
  }
  return 0;
}

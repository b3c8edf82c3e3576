#ifndef ORVANE_DATA_EXPORTTYPE_H
#define ORVANE_DATA_EXPORTTYPE_H

// Kind of JSON node a result's extract accepts at the end of a path.
enum ExportType {
  ExportString = 0,
  ExportObject = 1,
  ExportArray = 2,
  ExportAny = 3,
};

#endif

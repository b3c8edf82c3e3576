// Compiler check of printf-style operations: the format must be a literal,
// outside text travels only as an argument of "%s".
#ifndef ORVANE_AGI_FORMAT_H
#define ORVANE_AGI_FORMAT_H

#define ORVANE_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

#endif

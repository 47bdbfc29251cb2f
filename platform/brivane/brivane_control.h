// Control of the simulated scanner, for tests and the end-to-end run. Not part of the real
// library: the stand-in alone exports `BrivaneSimCommand` (by name).
//
// Commands are text lines, the same as the lines of the settings file named by the
// environment variable BRIVANE_SIM_CONFIG (read when the library loads and on "reload"):
//   reset                      forget frames, failures, parameters and the call log
//   reload                     reset, then read the settings file again
//   frame=PATH                 append a binary PGM to the frames served in turn
//   width=N height=N bytes=N   the reported image size (default: the first frame's, else 200 x 400)
//   device_code=N              byte 4 of the device-information record (default 0)
//   options=N                  the option bits a newly opened device starts with (default 0)
//   mqrv=X                     global parameter 14, the default MQRV threshold (default 0.5)
//   device_param.ID=N          a device parameter (ordinal 141 reads, 146 writes)
//   fail=ORD[@N]:CODE          the N-th call of ordinal ORD from now (every call without @N)
//                              fails with last error CODE (any value, 0 included)
//   log                        answers the call log, one line a call: "ORD Name args"
//   clear_log                  empties the call log
//   get_options                answers the option bits of the most recently opened device
// Numbers may be decimal or 0x hexadecimal. The answer is written to `out` (NUL-terminated,
// cut to outSize); the result is 1 for a command understood, 0 otherwise.
#pragma once

#include <cstddef>

extern "C" typedef int(__stdcall* BrivaneSimCommandFn)(const char* command, char* out, std::size_t outSize);

#pragma once
// kardo-cli export: the CSV export of the viewer's export dialog, with the
// same engine and the same bytes.

namespace kardo_cli {

// `argv[1]` is "export".
int RunExport(int argc, char** argv);

}  // namespace kardo_cli

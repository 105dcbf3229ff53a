#pragma once

namespace lbx {

// The layers under the packer and the extractor are built for the stub's one
// thread, without locks around the first use of function-local statics. Every
// tool path that starts threads calls this first, so the tables and feature
// tests that those layers fill on first use are filled once, on this thread.
void FillSharedTables();

}  // namespace lbx

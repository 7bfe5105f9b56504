// SPDX-License-Identifier: MIT
// A shared library that is not the component library: it exports none of
// the entry points.
extern "C" int QuarvikTestPlainLibrary() { return 1; }

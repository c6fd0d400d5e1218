#pragma once

// What a save record's header needs to name its stored form: each record type declares
// `const nrbf::Record<T>& recordFormat(const T&)` beside itself and defines it in its .cpp, so
// the code that only uses the record never sees the save format.
namespace nrbf {
template <class T>
class Record;
}

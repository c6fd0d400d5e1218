/*
 * Describes how the claimed list is stored; the unnamed argument only selects the overload.
 */
#include "data/Challenges.h"

#include "data/RecordFormat.h"

const nrbf::Record<Challenges>& recordFormat(const Challenges&) {
    static const nrbf::Record<Challenges> record("Challenges", kGameLibrary, nrbf::field("list", &Challenges::list));
    return record;
}

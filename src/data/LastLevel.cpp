/*
 * Ties both LastLevel fields to the names they are stored under, in one descriptor built on first
 * call.
 */
#include "data/LastLevel.h"

#include "data/RecordFormat.h"

const nrbf::Record<LastLevel>& recordFormat(const LastLevel&) {
    static const nrbf::Record<LastLevel> record("LastLevel", kGameLibrary, nrbf::field("levelId", &LastLevel::levelId),
                                                nrbf::field("endlessScore", &LastLevel::endlessScore));
    return record;
}

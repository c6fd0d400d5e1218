/*
 * Ties the two tally counters to their stored field names in a record description built once, on
 * first use.
 */
#include "data/VSStat.h"

#include "data/RecordFormat.h"

const nrbf::Record<VSStat>& recordFormat(const VSStat&) {
    static const nrbf::Record<VSStat> record("VSStat", kGameLibrary, nrbf::field("vswin", &VSStat::vswin),
                                             nrbf::field("vslost", &VSStat::vslost));
    return record;
}

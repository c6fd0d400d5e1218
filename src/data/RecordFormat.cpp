/*
 * Builds one shared set of reader options on first use, whose member lookup asks the six record
 * formats in turn. The first non-empty answer wins, and an empty span means that none of them
 * knows the class with those member names.
 */
#include "data/RecordFormat.h"

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/VSStat.h"

namespace {

template <class T>
std::span<const nrbf::TypeInfo> typesOf(std::string_view className, std::span<const std::string_view> names) {
    // The temporary record only selects the recordFormat overload for T; its values play no part
    // in the lookup.
    return recordFormat(T{}).readerOptions().memberTypes(className, names);
}

}  // namespace

const nrbf::ReaderOptions& recordReaderOptions() {
    static const nrbf::ReaderOptions options = [] {
        nrbf::ReaderOptions o;
        o.memberTypes = [](std::string_view className, std::span<const std::string_view> names) {
            for (auto types : {typesOf<CoinStore>, typesOf<LastLevel>, typesOf<VSStat>, typesOf<Challenges>,
                               typesOf<KVStore<std::string, bool>>, typesOf<KVStore<ItemType, std::string>>}) {
                const std::span<const nrbf::TypeInfo> found = types(className, names);
                if (!found.empty()) return found;
            }
            return std::span<const nrbf::TypeInfo>();
        };
        return o;
    }();
    return options;
}

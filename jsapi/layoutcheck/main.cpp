// Compares the record layouts of the header the plug-in was built against with those of
// its own declaration of libstbapi, on the CPU built for; exits 1 on any difference.
#include "recordlayout.h"

#include <cstdio>

namespace {

void report(const RecordField& own, const char* what, std::size_t ownValue, std::size_t builtValue)
{
    std::printf("%s.%s: %s %zu in the header built against, %zu in the plug-in's declaration\n", own.record, own.field,
                what, builtValue, ownValue);
}

} // namespace

int main()
{
    int differences = 0;
    int fields = 0;
    for (; ownLayout[fields].record; ++fields) {
        const RecordField& own = ownLayout[fields];
        const RecordField& built = builtLayout[fields];
        const auto compare = [&](const char* what, std::size_t ownValue, std::size_t builtValue) {
            if (ownValue != builtValue) {
                report(own, what, ownValue, builtValue);
                ++differences;
            }
        };
        compare("record size", own.recordSize, built.recordSize);
        compare("offset", own.offset, built.offset);
        compare("size", own.size, built.size);
        compare("array length", own.elements, built.elements);
    }
    if (differences) {
        std::printf("%d differences in the native records: the plug-in does not fit this libstbapi\n", differences);
        return 1;
    }
    std::printf("The native records agree: %d fields\n", fields);
    return 0;
}

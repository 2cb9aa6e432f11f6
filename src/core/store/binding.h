#pragma once

#include "model.h"
#include "record.h"

#include <cstdint>
#include <vector>

namespace zelu::store {

// One stored field of an entity's field table, as the schema check of the tests sees it.
struct FieldInfo {
    int propertyId;
    const char *key; // JSON key; null for a property without one
    PropertyType type;
};

// Ties an entity class to its model entry and its record writer and reader. Every entity class
// has `std::int64_t id` as its first field and a binding made with ZELU_STORE_BINDING (the
// writer and reader usually come from the entity's field table, see store/recordfields.h):
//
//   std::int64_t writeBankRecord(const BankObjectBoxStruct &, store::RecordBuilder &);
//   BankObjectBoxStruct readBankRecord(const store::RecordView &);   // may throw RecordError
//   ZELU_STORE_BINDING(BankObjectBoxStruct, 1, writeBankRecord, readBankRecord)
//
// The writer returns the object's id as it was on entry and never changes the object; the
// reader builds a new object from all properties but id and sets id last. `fields()` lists the
// stored fields of the entity's table and `entity()` is its entry in the store model, both
// defined beside the table (ZELU_BINDING_FROM_FIELDS).
template <typename T> struct Binding;

} // namespace zelu::store

#define ZELU_STORE_BINDING(Type, EntityId, Writer, Reader)                                                   \
    template <> struct zelu::store::Binding<Type> {                                                          \
        static constexpr int entityId = EntityId;                                                            \
        static std::int64_t write(const Type &object, ::zelu::store::RecordBuilder &builder)                 \
        {                                                                                                    \
            return Writer(object, builder);                                                                  \
        }                                                                                                    \
        static Type read(const ::zelu::store::RecordView &view) { return Reader(view); }                     \
        static std::vector<::zelu::store::FieldInfo> fields();                                               \
        static ::zelu::store::EntityDef entity();                                                            \
    };

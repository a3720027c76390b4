/*
 * Looks up an algorithm by name in a constant table and drives it through function pointers that
 * take its record as void*. KIV_MOEA_alloc copies the entry's operations and the address of the
 * matching member record into the KIV_MOEA; run and prun call straight through them, so it must
 * come first. KIV_MOEA_free returns the dispatcher to its empty state. Since data points into the
 * KIV_MOEA itself, the object must stay at its address while in use.
 */
#include <kiv/framework/moea.h>

#include <string>

#include <kiv/lib/error.h>
#include <kiv/lib/text.h>

namespace {

// One selectable name with its operations. The name must be in upper case, because find converts
// only the name it is asked for.
struct Entry {
    const char* name;
    KIV_MOEA_Op alloc;
    KIV_MOEA_Free free;
    KIV_MOEA_Op run;
    KIV_MOEA_Op prun;
    void* (*record)(KIV_MOEA*);
    const char* const* keys;  // the algorithm's KIV_<NAME>_keys
    bool fitness;             // computes the fitness of the `fitness` stop
};

// Adapters from the dispatcher's untyped record to each algorithm's own.
template <typename T, void (*F)(T*, KIV_Param*, KIV_Population*, KIV_MOP*)>
void op(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    // The cast is unchecked: T has to be the type of the member that the same entry's record
    // function returns.
    F(static_cast<T*>(data), param, pop, mop);
}

template <typename T, void (*F)(T*)>
void release(void* data) {
    F(static_cast<T*>(data));
}

// The address of the algorithm's record inside the dispatcher.
template <auto Member>
void* record(KIV_MOEA* moea) {
    return &(moea->*Member);
}

// The names end with an empty entry.
constexpr Entry kTable[] = {
    {"TARKU2", op<KIV_TARKU2, KIV_TARKU2_alloc>, release<KIV_TARKU2, KIV_TARKU2_free>,
     op<KIV_TARKU2, KIV_TARKU2_run>, op<KIV_TARKU2, KIV_TARKU2_prun>, record<&KIV_MOEA::tarku2>, KIV_TARKU2_keys,
     false},
    // MOEA_D is the name runorder plans for MOEAD.
    {"MOEAD", op<KIV_MOEAD, KIV_MOEAD_alloc>, release<KIV_MOEAD, KIV_MOEAD_free>, op<KIV_MOEAD, KIV_MOEAD_run>,
     op<KIV_MOEAD, KIV_MOEAD_prun>, record<&KIV_MOEA::moead>, KIV_MOEAD_keys, false},
    {"MOEA_D", op<KIV_MOEAD, KIV_MOEAD_alloc>, release<KIV_MOEAD, KIV_MOEAD_free>, op<KIV_MOEAD, KIV_MOEAD_run>,
     op<KIV_MOEAD, KIV_MOEAD_prun>, record<&KIV_MOEA::moead>, KIV_MOEAD_keys, false},
    {"SMSEMOA", op<KIV_SMSEMOA, KIV_SMSEMOA_alloc>, release<KIV_SMSEMOA, KIV_SMSEMOA_free>,
     op<KIV_SMSEMOA, KIV_SMSEMOA_run>, op<KIV_SMSEMOA, KIV_SMSEMOA_prun>, record<&KIV_MOEA::smsemoa>, KIV_SMSEMOA_keys,
     false},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false},
};

const Entry* find(const char* name) {
    std::string upper(name == nullptr ? "" : name);
    KIV_to_upper(&upper);
    for (const Entry& e : kTable) {
        // Tested before the comparison, so an empty or null name cannot match the end entry and
        // its null pointers.
        if (e.name[0] == '\0') break;
        if (upper == e.name) return &e;
    }
    return nullptr;
}

}  // namespace

const char* const* KIV_MOEA_keys(const char* name) {
    const Entry* entry = find(name);
    return entry != nullptr ? entry->keys : nullptr;
}

// With the present table the answer is false for every name.
bool KIV_MOEA_computes_fitness(const char* name) {
    const Entry* entry = find(name);
    return entry != nullptr && entry->fitness;
}

void KIV_MOEA_alloc(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, const char* name) {
    const Entry* entry = find(name);
    if (entry == nullptr) {
        std::string upper(name);
        KIV_to_upper(&upper);
        // The code below dereferences entry, so it relies on this call not returning.
        kiv::fatalf("Error, unknown MOEA %s.\n", upper.c_str());
    }
    moea->alloc = entry->alloc;
    moea->free = entry->free;
    moea->run = entry->run;
    moea->prun = entry->prun;
    moea->data = entry->record(moea);
    moea->alloc(moea->data, param, pop, mop);
}

void KIV_MOEA_run(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    moea->run(moea->data, param, pop, mop);
}

void KIV_MOEA_prun(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    moea->prun(moea->data, param, pop, mop);
}

void KIV_MOEA_free(KIV_MOEA* moea) {
    // The tests allow a call on a dispatcher that was never allocated or is already freed.
    if (moea->free != nullptr && moea->data != nullptr) moea->free(moea->data);
    *moea = KIV_MOEA{};
}

#include <kiv/framework/moea.h>

#include <string>

#include <kiv/lib/error.h>
#include <kiv/lib/text.h>

namespace {

struct Entry {
    const char* name;
    KIV_MOEA_Op alloc;
    KIV_MOEA_Free free;
    KIV_MOEA_Op run;
    KIV_MOEA_Op prun;
    void* (*record)(KIV_MOEA* moea);
};

// Adapters from the dispatcher's untyped record to each algorithm's own.
template <typename T, void (*F)(T*, KIV_Param*, KIV_Population*, KIV_MOP*)>
void op(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    F(static_cast<T*>(data), param, pop, mop);
}

template <typename T, void (*F)(T*)>
void release(void* data) {
    F(static_cast<T*>(data));
}

// The algorithm's record inside the dispatcher record.
template <auto Member>
void* record(KIV_MOEA* moea) {
    return &(moea->*Member);
}

// The names end with an empty entry.
constexpr Entry kTable[] = {
    {"TARKU2", op<KIV_TARKU2, KIV_TARKU2_alloc>, release<KIV_TARKU2, KIV_TARKU2_free>,
     op<KIV_TARKU2, KIV_TARKU2_run>, op<KIV_TARKU2, KIV_TARKU2_prun>, record<&KIV_MOEA::tarku2>},
    {"NSGA2", op<KIV_NSGA2, KIV_NSGA2_alloc>, release<KIV_NSGA2, KIV_NSGA2_free>,
     op<KIV_NSGA2, KIV_NSGA2_run>, op<KIV_NSGA2, KIV_NSGA2_prun>, record<&KIV_MOEA::nsga2>},
    {"NSGA3", op<KIV_NSGA3, KIV_NSGA3_alloc>, release<KIV_NSGA3, KIV_NSGA3_free>,
     op<KIV_NSGA3, KIV_NSGA3_run>, op<KIV_NSGA3, KIV_NSGA3_prun>, record<&KIV_MOEA::nsga3>},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

void KIV_MOEA_alloc(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, const char* name) {
    std::string upper(name);
    KIV_to_upper(&upper);
    const Entry* entry = nullptr;
    for (const Entry& e : kTable) {
        if (e.name[0] == '\0') break;
        if (upper == e.name) {
            entry = &e;
            break;
        }
    }
    if (entry == nullptr) kiv::fatalf("Error, unknown MOEA %s.\n", upper.c_str());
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
    if (moea->free != nullptr && moea->data != nullptr) moea->free(moea->data);
    *moea = KIV_MOEA{};
}

#include "scan/RepairServices.h"

namespace {

RepairServices& Services() {
    static RepairServices services;
    return services;
}

}  // namespace

void SetRepairServices(const RepairServices& services) { Services() = services; }

const RepairServices& GetRepairServices() { return Services(); }

// The repair of problems lives with the repair subsystem, which the scan library may not
// include. It fills these calls in at start-up; the category base and the repair worker
// reach the repair only through them.
#pragma once

class CCategory;
class CProblem;

struct RepairServices {
    // Repairs the selected problems of one category on the repair worker thread; returns 1
    // when they were gone through, 2 when the stop request ended the run.
    int (*FixProblems)(CCategory& category) = nullptr;
    // Repairs one problem of the category; true when it counts as repaired.
    bool (*FixProblem)(CCategory& category, CProblem& problem) = nullptr;
};

// Installs the repair's calls (a null member keeps that call out).
void SetRepairServices(const RepairServices& services);
const RepairServices& GetRepairServices();

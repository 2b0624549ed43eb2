#pragma once

#include <QString>

// What a consistency check of a whole knowledge base file found.
struct FileCheck {
    enum class Verdict { Sound, Damaged, NotChecked };
    Verdict verdict = Verdict::NotChecked;
    // Damaged: the first fault found; not checked: why not.
    QString detail;
};

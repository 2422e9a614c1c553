#pragma once

// The statements that create the three reporting views. Each is
// executed by the holder the step list names (CreateMultiGarancija,
// CreateFakUslugi, CreateSaldo and their twins), under that step's guard.
namespace upgrade {

extern const char* const multigarancijaView; // last action of the guarantees block (step 24)
extern const char* const fakturiuslugiView;  // step 36, guarded by a probe of the view itself
extern const char* const saldoView;          // last action of the proizvodi block (step 46)

} // namespace upgrade

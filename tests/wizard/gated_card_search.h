// The wizard over a disk that holds the fixture card twice, at sector 0 and at sector 3000,
// read through a gate at the end of the first reading window: a search started here finds
// the first copy's pictures and then waits, mid-disk, until the test opens the gate.
#pragma once

#include <memory>
#include <vector>

#include "fixture_card.h"
#include "fixtures/temp_dir.h"
#include "gated_source.h"
#include "scripted_prompts.h"
#include "wizard/wizard_window.h"

namespace qvx::test {

class GatedCardSearch {
  public:
    GatedCardSearch();
    // Whatever the test did, the search thread must be able to end before the window goes.
    ~GatedCardSearch();

    // Chooses the disk, then Entire Disk, and starts the search.
    void startEntireDiskSearch();
    // Handles events until the gallery shows at least `count` pictures.
    void waitForPictures(int count);

    TempDir dir;
    FixtureCard card;
    std::shared_ptr<GatedSource> source;
    ScriptedPrompts prompts;
    std::unique_ptr<CChildDialogExDemoDlg> wizard;
};

}  // namespace qvx::test

// Shows the selected file of the results page in the preview pane when it is a picture: its
// first bytes are read through the file-data reader and decoded by the thumbnail pipeline's
// reader on a worker, never on the window's thread. A new selection forgets the reading before
// it, whose result is then never shown.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_system_search.h"
#include "filesystems/found_entry.h"
#include "wizard/step_worker.h"

namespace qvx {

class FilePreviewPane;

// At most this much of a file is read for its preview: a camera's picture fits, and a larger
// one still shows its embedded preview or its upper part.
inline constexpr std::size_t kPreviewReadLimit = std::size_t{32} << 20;

// A name the thumbnail pipeline's reader can decode by its ending (any case): the formats of
// the picture search and camera raw files, whose embedded previews it reads.
bool isPictureName(std::string_view name);

struct PreviewEnd {
    QImage picture;         // fitted into the wanted size; null when the bytes did not decode
    bool cut = false;       // only the first kPreviewReadLimit bytes were read
    bool gathered = false;  // its data was gathered over free clusters by guess
    bool stopped = false;
    std::optional<Error> error;  // its data could not be planned or read
};

// Reads and decodes `file` for a picture of at most `wanted` pixels.
StepWorker::Step<std::monostate, PreviewEnd> previewStep(
    std::shared_ptr<SectorSource> source, std::shared_ptr<const FileSystemSearch> search,
    FoundEntry file, QSize wanted);

class FilePreview : public QObject {
    Q_OBJECT

  public:
    FilePreview(FilePreviewPane& pane, QObject* parent);

    // Previews `file` of `search` when its name is a picture's, else shows nothing.
    void show(std::shared_ptr<SectorSource> source, std::shared_ptr<const FileSystemSearch> search,
              const FoundEntry& file);
    // Shows nothing; a reading still running is forgotten.
    void clear();
    // Forgets any reading and waits until every reading thread has ended.
    void stopAndWait();

  signals:
    // A preview's reading ended and the pane shows its result.
    void shown();

  private:
    void onEnded(const QString& name, PreviewEnd end);

    FilePreviewPane& pane_;
    StepWorker* worker_;
};

}  // namespace qvx

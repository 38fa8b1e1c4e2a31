// A drop-down list of the mounted volumes; its value is the chosen mount point. The
// volumes are read when the list is first wanted, not when it is made. A volume still
// being asked is listed as such and the list looks again a little later, until every
// volume has answered or is listed as not answering: the window never waits on one.
#pragma once

#include "platform/volumes.h"

#include <QComboBox>

#include <string>
#include <vector>

class QTimer;

namespace kalderyn::ui {

class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    // language: the language in force (1 French, 2 English), read at every listing; none
    // reads as French.
    explicit DriveComboBox(platform::VolumeSource& source, QWidget* parent = nullptr, const int* language = nullptr);

    // The chosen volume's mount point as exact bytes; empty when there is none or the
    // volumes have not been read yet.
    std::string drive() const;
    // Chooses the volume mounted at mountPoint, reading the volumes first if they have
    // never been read; false when it is not listed.
    bool setDrive(const std::string& mountPoint);

    // Reads the volumes again, keeping the choice when its volume is still mounted.
    void refresh();

    // How long the list waits before it looks again at volumes still being asked.
    static constexpr int AskAgainMs = 150;

protected:
    void showPopup() override;
    void changeEvent(QEvent* event) override;

private:
    void showVolumes();

    platform::VolumeSource& m_source;
    const int* m_language;
    std::vector<platform::Volume> m_volumes; // as last read
    QTimer* m_askAgain = nullptr;
    bool m_read = false; // the volumes have been read once
};

} // namespace kalderyn::ui

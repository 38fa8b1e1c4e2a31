/*
 * A drop-down of volumes whose items carry the mount point as data, so a choice is found again
 * whatever its text says. refresh reads the source and showVolumes brings the items in line with
 * it; while a volume's answer is still awaited, a timer repeats the reading.
 */
#include "drivecombobox.h"

#include "shown.h"

#include <QByteArray>
#include <QEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace kalderyn::ui {

namespace {

QIcon kindIcon(const QStyle* style, platform::VolumeKind kind)
{
    switch (kind) {
    case platform::VolumeKind::Optical:
        return style->standardIcon(QStyle::SP_DriveCDIcon);
    case platform::VolumeKind::Removable:
        return style->standardIcon(QStyle::SP_DriveFDIcon);
    case platform::VolumeKind::Network:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case platform::VolumeKind::Fixed:
        // Fixed disks share the icon below with any value the switch doesn't list.
        break;
    }
    return style->standardIcon(QStyle::SP_DriveHDIcon);
}

} // namespace

// Reads no volume yet: the first setDrive or opening of the list does. The language pointer is
// kept and followed at each showVolumes, so its target must outlive the box; null means French.
DriveComboBox::DriveComboBox(platform::VolumeSource& source, QWidget* parent, const int* language)
    : QComboBox(parent), m_source(source), m_language(language)
{
    m_askAgain = new QTimer(this);
    m_askAgain->setSingleShot(true);
    m_askAgain->setInterval(AskAgainMs);
    connect(m_askAgain, &QTimer::timeout, this, &DriveComboBox::refresh);
}

std::string DriveComboBox::drive() const
{
    if (currentIndex() < 0)
        return {};
    return currentData().toByteArray().toStdString();
}

bool DriveComboBox::setDrive(const std::string& mountPoint)
{
    // Without a first reading there would be no item to find.
    if (!m_read)
        refresh();
    const int index = findData(QByteArray::fromStdString(mountPoint));
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void DriveComboBox::refresh()
{
    // Set before the items are filled, so that setDrive, called from showVolumes, doesn't start
    // another reading.
    m_read = true;
    m_volumes = m_source.volumes();
    showVolumes();
    // The timer fires once, so each reading that still finds a volume being asked arms it again,
    // and the first that finds none ends the cycle.
    if (std::any_of(m_volumes.begin(), m_volumes.end(),
                    [](const platform::Volume& v) { return v.answer == platform::VolumeAnswer::Asking; }))
        m_askAgain->start();
    else
        m_askAgain->stop();
}

void DriveComboBox::showVolumes()
{
    const core::Language language = m_language ? static_cast<core::Language>(*m_language) : core::French;
    // Same means the same mount points in the same order; the count is compared first, which keeps
    // the index into m_volumes in range.
    bool same = count() == static_cast<int>(m_volumes.size());
    for (int i = 0; same && i < count(); ++i)
        same =
            itemData(i).toByteArray() == QByteArray::fromStdString(m_volumes[static_cast<std::size_t>(i)].mountPoint);
    if (same) {
        // The same volumes: their lines are brought up to date where they are, an open
        // list and the choice left as they are.
        for (int i = 0; i < count(); ++i) {
            const platform::Volume& volume = m_volumes[static_cast<std::size_t>(i)];
            setItemText(i, shownText(platform::volumeLine(volume, language)));
            setItemIcon(i, kindIcon(style(), volume.kind));
        }
        return;
    }
    // Read before clear, which drops the items and the choice with them.
    const std::string chosen = drive();
    clear();
    for (const platform::Volume& volume : m_volumes)
        addItem(kindIcon(style(), volume.kind), shownText(platform::volumeLine(volume, language)),
                QByteArray::fromStdString(volume.mountPoint));
    // If the chosen volume has gone, the first one is taken; an empty list leaves no choice, and
    // drive() then returns an empty string.
    if (chosen.empty() || !setDrive(chosen))
        setCurrentIndex(count() > 0 ? 0 : -1);
}

void DriveComboBox::changeEvent(QEvent* event)
{
    // Rewords the volumes already read without asking the source again; before the first reading
    // there is nothing to reword.
    if (event->type() == QEvent::LanguageChange && m_read)
        showVolumes();
    QComboBox::changeEvent(event);
}

void DriveComboBox::showPopup()
{
    // A disc or stick mounted while the window was open shows up here.
    refresh();
    QComboBox::showPopup();
}

} // namespace kalderyn::ui

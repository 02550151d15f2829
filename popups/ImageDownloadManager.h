#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"

#include <functional>
#include <memory>
#include <vector>

#include <QString>

// The cache of pictures that are fetched over HTTP once and kept under "DownloadedImages" of
// the data folder. At start it downloads every wanted image that is missing, all at the same
// time; anyone can then ask for an image's local path by its name. One instance per run.
class ImageDownloadManager final : public Platform::Component
{
public:
    // One wanted image.
    struct ImageMapping
    {
        QString localFileName; // name in the cache, without extension
        QString remoteUrl;
    };

    // One download in progress; `succeeded` is valid once IsDone().
    struct Download
    {
        bool done = false;
        bool succeeded = false; // the file is on the device afterwards
        [[nodiscard]] bool IsDone() const { return done; }
    };

    static constexpr const char *FOLDER_NAME = "DownloadedImages";
    static constexpr const char *TEMPLATE_NAME = "ImageDownloadManager";

    // The live cache; made on a new surviving object named "ImageDownloadManager" when none.
    [[nodiscard]] static ImageDownloadManager *Instance();

    // Scene settings: the wanted images, in order.
    std::vector<ImageMapping> imageMappings;
    // Raised once, after the start-up pass, when every wanted image is on the device.
    std::vector<std::function<void()>> OnImagesInitialized;

    void AddImageMapping(const QString &fileName, const QString &url);
    // The cache folder, ending in "/"; created when missing.
    [[nodiscard]] QString GetImageSavePath() const;
    [[nodiscard]] bool IsImageExists(const QString &localFileName) const;
    // The cached file's path whether or not it exists; empty for a name that is not a plain
    // file name (a separator, "." or ".."), which would leave the folder.
    [[nodiscard]] QString GetLocalImagePath(const QString &localFileName) const;
    // Starts one download (nothing is requested when the file exists); poll or co_await it.
    std::shared_ptr<Download> DownloadImage(const QString &url, const QString &localFileName);
    // Tries every missing image at once; done when all have finished.
    Platform::TaskHandle InitializeImages();
    // True when every wanted image's file exists (true for an empty list).
    [[nodiscard]] bool AreAllImagesDownloaded() const;
    // The start-up pass: download, then raise OnImagesInitialized when all are there.
    Platform::TaskHandle InitializeImagesAndExecuteLogic();
    void ExecutePostInitializationLogic();

    // The story panel's pictures "序章1" … "序章12" at `baseUrl` + "/images/<name>.png".
    [[nodiscard]] static std::vector<ImageMapping> StoryPictures(const QString &baseUrl);
    // Whether `name` can name a file directly inside the cache folder.
    [[nodiscard]] static bool IsPlainFileName(const QString &name);

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The file's path relative to the data folder; empty for a name that is not plain.
    [[nodiscard]] static QString RelativePath(const QString &localFileName);
    Platform::FrameTask
    RunDownload(QString url, QString localFileName, std::shared_ptr<Download> result);
    Platform::FrameTask RunInitializeImages();
    Platform::FrameTask RunStartUpPass();

    static inline ImageDownloadManager *instance = nullptr;
};

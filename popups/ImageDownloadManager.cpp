/*
 * Keeps a folder of downloaded pictures, fetches the ones whose files are not there yet and tells
 * listeners once all are present. Start runs the pass: it launches one RunDownload per missing
 * picture, waits until each has marked its shared Download as done, then looks for the files again
 * and calls the listeners only if none is missing. A pass works from a copy of imageMappings taken
 * at its start, so a mapping added later is not downloaded by it but does count in the final
 * check.
 */
#include "popups/ImageDownloadManager.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/net/WebRequest.h"
#include "platform/storage/DataFiles.h"
#include "platform/storage/DataFolder.h"

#include <exception>
#include <stdexcept>

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Whether the bytes are a picture the image reader knows (PNG, JPEG, ...), by their content.
bool IsPicture(const QByteArray &bytes)
{
    // The format is recognised from the leading bytes without decoding the image. A web page sent
    // with a success status has no known format and is turned away before it could be stored as a
    // .png.
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return false;
    }
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

} // namespace

ImageDownloadManager *ImageDownloadManager::Instance()
{
    if (instance == nullptr) {
        Platform::ScreenObject *object
            = Platform::ScreenObject::Create(QString::fromLatin1(TEMPLATE_NAME));
        object->AddComponent<ImageDownloadManager>();
        object->DontDestroyOnLoad();
    }
    // The pointer is set by the new component's own Awake, so it is read again here instead of
    // being taken from AddComponent.
    return instance;
}

void ImageDownloadManager::Awake()
{
    // The first cache stays; a later one removes its whole object and, as OnDestroy compares the
    // pointer, does not clear instance on its way out.
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->DontDestroyOnLoad();
}

void ImageDownloadManager::Start()
{
    // A second cache waits for its end of frame; only the live one runs the pass.
    if (instance == this) {
        (void)InitializeImagesAndExecuteLogic();
    }
}

void ImageDownloadManager::OnDestroy()
{
    if (instance == this) {
        instance = nullptr;
    }
}

void ImageDownloadManager::AddImageMapping(const QString &fileName, const QString &url)
{
    // Nothing is checked or fetched here. The name is tested when a path is built from it.
    imageMappings.push_back({fileName, url});
}

std::vector<ImageDownloadManager::ImageMapping>
ImageDownloadManager::StoryPictures(const QString &baseUrl)
{
    std::vector<ImageMapping> pictures;
    for (int n = 1; n <= 12; ++n) {
        const QString name = QStringLiteral("序章%1").arg(n);
        pictures.push_back(
            {name, baseUrl + QStringLiteral("/images/") + name + QStringLiteral(".png")});
    }
    return pictures;
}

bool ImageDownloadManager::IsPlainFileName(const QString &name)
{
    // The name is joined into a path below the cache folder, so a separator or a name such as ".."
    // could lead out of it. Names like "a.b" pass, as dots inside a name do no harm.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0)) {
            return false;
        }
    }
    return true;
}

QString ImageDownloadManager::RelativePath(const QString &localFileName)
{
    if (!IsPlainFileName(localFileName)) {
        // An empty path stands for a refused name, and callers test for it before touching the
        // disk.
        return {};
    }
    return QString::fromLatin1(FOLDER_NAME) + QLatin1Char('/') + localFileName
           + QStringLiteral(".png");
}

QString ImageDownloadManager::GetImageSavePath() const
{
    const QString folder = QString::fromLatin1(FOLDER_NAME);
    // Creates the folder on first use, so asking for the path can write to the disk even though
    // the method is const.
    if (!Platform::DataFiles::Exists(folder)) {
        Platform::DataFiles::EnsureFolder(folder);
    }
    // Ends in a slash so that a file name can be appended directly.
    return Platform::DataFolder::Path() + QLatin1Char('/') + folder + QLatin1Char('/');
}

bool ImageDownloadManager::IsImageExists(const QString &localFileName) const
{
    const QString relative = RelativePath(localFileName);
    // A refused name counts as not present, the same as a file that was never downloaded.
    return !relative.isEmpty() && Platform::DataFiles::Exists(relative);
}

QString ImageDownloadManager::GetLocalImagePath(const QString &localFileName) const
{
    // Tested before GetImageSavePath, so a refused name does not create the folder. The result is
    // a full path, unlike that of RelativePath.
    if (!IsPlainFileName(localFileName)) {
        LogUtils::LogError(QStringLiteral("Refused image name: ") + localFileName);
        return {};
    }
    return GetImageSavePath() + localFileName + QStringLiteral(".png");
}

std::shared_ptr<ImageDownloadManager::Download>
ImageDownloadManager::DownloadImage(const QString &url, const QString &localFileName)
{
    // Handed back at once with the download still running. Caller and coroutine share it, so the
    // caller may poll it or drop it without upsetting the download.
    auto result = std::make_shared<Download>();
    (void)StartTask(RunDownload(url, localFileName, result));
    return result;
}

// The parameters are taken by value because the coroutine goes on after DownloadImage has
// returned, when references to its arguments could be dangling.
Platform::FrameTask ImageDownloadManager::RunDownload(QString url,
                                                      QString localFileName,
                                                      std::shared_ptr<Download> result)
{
    LogUtils::Log(QStringLiteral("开始下载图片: ") + url + QStringLiteral(" -> ") + localFileName);
    std::shared_ptr<Platform::WebRequest> request;
    try {
        const QString relative = RelativePath(localFileName);
        if (relative.isEmpty()) {
            // Caught below like the other errors, so this path still reaches the line that sets
            // done.
            throw std::invalid_argument("image name is not a plain file name");
        }
        // Repeats the check made by the pass, because DownloadImage can also be called directly. A
        // file that is there counts as success without a request.
        if (Platform::DataFiles::Exists(relative)) {
            LogUtils::Log(QStringLiteral("图片已存在: ") + localFileName);
            result->succeeded = true;
        } else {
            request = Platform::WebRequest::Get(url);
            co_await request;
            if (!request->IsSuccess()) {
                // A reply can fail without an error text; the status then stands in, as in "HTTP
                // 404".
                const QString why = request->ErrorText().isEmpty()
                                        ? QStringLiteral("HTTP %1").arg(request->StatusCode())
                                        : request->ErrorText();
                LogUtils::LogError(QStringLiteral("下载失败: ") + why);
            } else if (!IsPicture(request->Bytes())) {
                LogUtils::LogError(QStringLiteral("下载失败: ")
                                   + QStringLiteral("the reply is not a picture"));
            } else if (!Platform::DataFiles::WriteAll(relative, request->Bytes())) {
                // Success is recorded only after the request, the content check and the write have
                // all gone well, so a failed write ends in the handler below.
                throw std::runtime_error("the image file could not be written");
            } else {
                LogUtils::Log(QStringLiteral("图片已保存: ") + GetLocalImagePath(localFileName));
                result->succeeded = true;
            }
        }
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("下载过程出错: ") + QString::fromUtf8(ex.what()));
        result->succeeded = false;
    }
    request.reset();
    // Set last and on failure too: the pass waits for this flag, and a download that never set it
    // would hold the pass up for good. By now succeeded has its final value.
    result->done = true;
}

Platform::TaskHandle ImageDownloadManager::InitializeImages()
{
    return StartTask(RunInitializeImages());
}

Platform::FrameTask ImageDownloadManager::RunInitializeImages()
{
    LogUtils::Log(QStringLiteral("开始检查并下载必要图片..."));
    std::vector<std::shared_ptr<Download>> started;
    // A copy: the list may change while the downloads run.
    const std::vector<ImageMapping> wanted = imageMappings;
    for (const ImageMapping &mapping : wanted) {
        // A refused name also lands in the download branch, where RunDownload logs it and finishes
        // without a request.
        if (IsImageExists(mapping.localFileName)) {
            LogUtils::Log(QStringLiteral("图片已存在: ") + mapping.localFileName);
        } else {
            LogUtils::Log(QStringLiteral("需要下载图片: ") + mapping.localFileName);
            started.push_back(DownloadImage(mapping.remoteUrl, mapping.localFileName));
        }
    }
    // Named first: a temporary holding a capturing lambda does not survive GCC 12's awaits.
    const Platform::WaitUntil allFinished{[started] {
        // Waits for the downloads to end, not to succeed. With nothing started the loop is empty
        // and the wait is over at once.
        for (const auto &download : started) {
            if (!download->IsDone()) {
                return false;
            }
        }
        return true;
    }};
    co_await allFinished;
    LogUtils::Log(QStringLiteral("所有必要图片检查/下载完成"));
}

bool ImageDownloadManager::AreAllImagesDownloaded() const
{
    // Looks at the files, not at download results, so pictures cached by an earlier run count too.
    // An empty list gives true.
    for (const ImageMapping &mapping : imageMappings) {
        if (!IsImageExists(mapping.localFileName)) {
            return false;
        }
    }
    return true;
}

Platform::TaskHandle ImageDownloadManager::InitializeImagesAndExecuteLogic()
{
    return StartTask(RunStartUpPass());
}

Platform::FrameTask ImageDownloadManager::RunStartUpPass()
{
    LogUtils::Log(QStringLiteral("ImageDownloadManager 开始初始化..."));
    const Platform::TaskHandle downloads = InitializeImages();
    co_await downloads;
    // A single missing picture is enough to keep the listeners from being called in this pass.
    if (AreAllImagesDownloaded()) {
        LogUtils::Log(QStringLiteral("所有图片下载完成，开始执行后续逻辑"));
        // A copy: a listener may add or remove listeners.
        const auto listeners = OnImagesInitialized;
        for (const auto &listener : listeners) {
            // Empty entries are skipped, as there is nothing in them to call.
            if (listener) {
                listener();
            }
        }
        ExecutePostInitializationLogic();
    } else {
        LogUtils::LogError(QStringLiteral("部分图片下载失败"));
    }
}

void ImageDownloadManager::ExecutePostInitializationLogic()
{
    // Runs after the listeners, so whatever they set up is already in place.
    LogUtils::Log(QStringLiteral("执行图片下载完成后的逻辑"));
}

void ImageDownloadManager::Describe(QJsonObject &out) const
{
    QJsonArray images;
    for (const ImageMapping &mapping : imageMappings) {
        // The cached flag is looked up on disk at the time of the call, so it also reflects files
        // that arrived since the pass.
        images.append(
            QJsonObject{{QStringLiteral("name"), mapping.localFileName},
                        {QStringLiteral("cached"), IsImageExists(mapping.localFileName)}});
    }
    out.insert(QStringLiteral("images"), images);
}

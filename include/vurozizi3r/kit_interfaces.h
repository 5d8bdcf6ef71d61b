// The audio/video kit's other interface classes.
//
// The library exports these classes (their special members and virtual
// tables) so that a host built against the whole kit links, but implements,
// creates and calls none of them: only AVVideoRootView (view.h) has an
// implementation here. Every class follows the rule of AVVideoRootView: no
// data, a protected virtual destructor declared first (the first slot of the
// virtual table), public default and copy constructors and copy assignment
// that copy nothing, then the pure operations in virtual-table order. A
// derived class keeps its first base's operations first; each further base
// brings its own virtual table. Results of type int32_t are 0 on success.
#ifndef VUROZIZI3R_KIT_INTERFACES_H_
#define VUROZIZI3R_KIT_INTERFACES_H_

#include <cstdint>
#include <string>

#include "vurozizi3r/export.h"
#include "vurozizi3r/view.h"

namespace quillon {
namespace av {

class AVEndpoint;
class AVDeviceMgr;
class AVDevice;
class AVMicDevice;
class AVPlayerDevice;
class AVRemoteAudioDevice;
class AVAccompanyDevice;
class AVExternalCapture;
class AVRemoteVideoDevice;
class AVCameraDevice;
class AVLocalScreenVideoDevice;
class AVLocalMediaFileVideoDevice;
class AVAudioCtrl;
class AVVideoCtrl;
class AVCloudKestrelEngineCtrl;
class AVCustomKestrelEngineCtrl;
class AVMp4Recorder;
class AVDeviceTest;

// A session of the kit: the room, its endpoints, the devices and controls.
class VUROZIZI3R_API AVContext {
 protected:
  virtual ~AVContext();

 public:
  AVContext();
  AVContext(const AVContext& other);
  AVContext& operator=(const AVContext& other);

  virtual std::int32_t Start(const std::string& config) = 0;  // config text
  virtual std::int32_t Stop() = 0;
  virtual bool IsStarted() = 0;
  virtual std::int32_t EnterRoom(const std::string& room_id,
                                 const std::string& options) = 0;
  virtual std::int32_t ExitRoom() = 0;
  virtual bool IsInRoom() = 0;
  virtual std::string GetRoomId() = 0;
  virtual std::string GetSelfId() = 0;
  virtual std::int32_t GetEndpointCount() = 0;
  virtual AVEndpoint* GetEndpointAt(std::int32_t index) = 0;
  virtual AVEndpoint* GetEndpointById(const std::string& id) = 0;
  virtual AVDeviceMgr* GetAudioDeviceMgr() = 0;
  virtual AVDeviceMgr* GetVideoDeviceMgr() = 0;
  virtual AVAudioCtrl* GetAudioCtrl() = 0;
  virtual AVVideoCtrl* GetVideoCtrl() = 0;
  virtual AVDeviceTest* GetDeviceTest() = 0;
  virtual AVMp4Recorder* GetMp4Recorder() = 0;
  virtual AVCloudKestrelEngineCtrl* GetCloudEngineCtrl() = 0;
  virtual AVCustomKestrelEngineCtrl* GetCustomEngineCtrl() = 0;
  virtual std::int32_t ChangeRole(const std::string& role) = 0;
  virtual std::int32_t RequestVideo(const std::string& endpoint_id,
                                    std::int32_t source_type) = 0;
  virtual std::int32_t CancelAllVideo() = 0;
  virtual std::int32_t SetLogLevel(std::int32_t level) = 0;
  virtual std::int32_t SetLogPath(const std::string& path) = 0;
  virtual std::string GetVersion() = 0;
  virtual std::string GetQualityReport() = 0;  // text, for diagnostics
};

// Another member of the room, as this context sees it.
class VUROZIZI3R_API AVEndpoint {
 protected:
  virtual ~AVEndpoint();

 public:
  AVEndpoint();
  AVEndpoint(const AVEndpoint& other);
  AVEndpoint& operator=(const AVEndpoint& other);

  virtual std::string GetId() = 0;
  virtual bool HasAudio() = 0;
  virtual bool HasCameraVideo() = 0;
  virtual bool HasScreenVideo() = 0;
  virtual bool HasMediaFileVideo() = 0;
  virtual std::int32_t GetAudioLevel() = 0;  // 0 to 100
  virtual std::int32_t RequestVideo(std::int32_t source_type) = 0;
  virtual std::int32_t CancelVideo(std::int32_t source_type) = 0;
  virtual std::string GetCustomData() = 0;
};

// Lists, selects and hands out the kit's devices.
class VUROZIZI3R_API AVDeviceMgr {
 protected:
  virtual ~AVDeviceMgr();

 public:
  AVDeviceMgr();
  AVDeviceMgr(const AVDeviceMgr& other);
  AVDeviceMgr& operator=(const AVDeviceMgr& other);

  virtual std::int32_t GetDeviceCount(const std::string& type) = 0;
  virtual AVDevice* GetDeviceAt(const std::string& type,
                                std::int32_t index) = 0;
  virtual AVDevice* GetDeviceById(const std::string& id) = 0;
  virtual std::string GetSelectedDeviceId(const std::string& type) = 0;
  virtual std::int32_t SelectDevice(const std::string& id, bool select) = 0;
  virtual bool IsDeviceSelected(const std::string& id) = 0;
  virtual std::string GetDefaultDeviceId(const std::string& type) = 0;
  virtual std::int32_t RefreshDevices() = 0;
  virtual std::int32_t AddDevice(AVDevice* device) = 0;  // host's own device
  virtual std::int32_t RemoveDevice(const std::string& id) = 0;
  virtual std::int32_t EnableHotPlug(bool enable) = 0;
  virtual bool IsHotPlugEnabled() = 0;
  virtual AVMicDevice* GetMicDevice() = 0;
  virtual AVPlayerDevice* GetPlayerDevice() = 0;
  virtual AVAccompanyDevice* GetAccompanyDevice() = 0;
  virtual AVCameraDevice* GetCameraDevice(const std::string& id) = 0;
  virtual AVLocalScreenVideoDevice* GetLocalScreenDevice() = 0;
  virtual AVLocalMediaFileVideoDevice* GetLocalMediaFileDevice() = 0;
  virtual AVExternalCapture* GetExternalCapture() = 0;
  virtual AVRemoteVideoDevice* GetRemoteVideoDevice(
      const std::string& endpoint_id, std::int32_t source_type) = 0;
  virtual AVRemoteAudioDevice* GetRemoteAudioDevice() = 0;
};

// Any device of the kit.
class VUROZIZI3R_API AVDevice {
 protected:
  virtual ~AVDevice();

 public:
  AVDevice();
  AVDevice(const AVDevice& other);
  AVDevice& operator=(const AVDevice& other);

  virtual std::string GetId() = 0;
  virtual std::string GetType() = 0;
  virtual std::string GetName() = 0;  // for display
  virtual bool IsSelected() = 0;
  virtual std::int32_t Select(bool select) = 0;
  virtual std::string GetInfo() = 0;
};

// A device that takes or gives sound.
class VUROZIZI3R_API AVAudioDevice : public AVDevice {
 protected:
  ~AVAudioDevice() override;

 public:
  AVAudioDevice();
  AVAudioDevice(const AVAudioDevice& other);
  AVAudioDevice& operator=(const AVAudioDevice& other);

  virtual std::int32_t GetVolume() = 0;  // 0 to 100
  virtual std::int32_t SetVolume(std::int32_t volume) = 0;
  virtual std::int32_t GetDynamicVolume() = 0;  // current level, 0 to 100
};

// The local microphone.
class VUROZIZI3R_API AVMicDevice : public AVAudioDevice {
 protected:
  ~AVMicDevice() override;

 public:
  AVMicDevice();
  AVMicDevice(const AVMicDevice& other);
  AVMicDevice& operator=(const AVMicDevice& other);
};

// The local speaker.
class VUROZIZI3R_API AVPlayerDevice : public AVAudioDevice {
 protected:
  ~AVPlayerDevice() override;

 public:
  AVPlayerDevice();
  AVPlayerDevice(const AVPlayerDevice& other);
  AVPlayerDevice& operator=(const AVPlayerDevice& other);
};

// The mixed sound of the room's other endpoints.
class VUROZIZI3R_API AVRemoteAudioDevice : public AVAudioDevice {
 protected:
  ~AVRemoteAudioDevice() override;

 public:
  AVRemoteAudioDevice();
  AVRemoteAudioDevice(const AVRemoteAudioDevice& other);
  AVRemoteAudioDevice& operator=(const AVRemoteAudioDevice& other);
};

// Sound mixed in beside the microphone: the system's output or a process's.
class VUROZIZI3R_API AVAccompanyDevice : public AVAudioDevice {
 protected:
  ~AVAccompanyDevice() override;

 public:
  AVAccompanyDevice();
  AVAccompanyDevice(const AVAccompanyDevice& other);
  AVAccompanyDevice& operator=(const AVAccompanyDevice& other);

  virtual std::int32_t SetSourcePath(const std::string& path) = 0;
  virtual std::string GetSourcePath() = 0;
  virtual std::int32_t SetSourceKind(std::int32_t kind) = 0;
  virtual std::int32_t GetSourceKind() = 0;
};

// A device that takes or gives pictures.
class VUROZIZI3R_API AVVideoDevice : public AVDevice {
 protected:
  ~AVVideoDevice() override;

 public:
  AVVideoDevice();
  AVVideoDevice(const AVVideoDevice& other);
  AVVideoDevice& operator=(const AVVideoDevice& other);

  virtual std::int32_t GetFrameWidth() = 0;  // pixels
  virtual std::int32_t GetFrameHeight() = 0;
  virtual std::int32_t GetFrameRate() = 0;  // frames per second
};

// Pictures that the host produces and hands in frame by frame.
class VUROZIZI3R_API AVExternalCapture : public AVVideoDevice {
 protected:
  ~AVExternalCapture() override;

 public:
  AVExternalCapture();
  AVExternalCapture(const AVExternalCapture& other);
  AVExternalCapture& operator=(const AVExternalCapture& other);

  virtual std::int32_t InputFrame(const VideoFrame* frame) = 0;  // copied
};

// A video device whose pictures can be shown locally while they are sent.
class VUROZIZI3R_API AVSupportVideoPreview {
 protected:
  virtual ~AVSupportVideoPreview();

 public:
  AVSupportVideoPreview();
  AVSupportVideoPreview(const AVSupportVideoPreview& other);
  AVSupportVideoPreview& operator=(const AVSupportVideoPreview& other);

  virtual std::int32_t SetPreviewSize(std::int32_t width,
                                      std::int32_t height) = 0;
  virtual std::int32_t SetPreviewFrameRate(std::int32_t rate) = 0;
  virtual std::int32_t SetPreviewColorFormat(std::int32_t color_format) = 0;
  virtual std::int32_t SetPreviewView(AVVideoRootView* view) = 0;  // not owned
  virtual AVVideoRootView* GetPreviewView() = 0;
};

// A video device whose pictures can be treated (smoothed, brightened) before
// they are sent.
class VUROZIZI3R_API AVSupportVideoPreTreatment {
 protected:
  virtual ~AVSupportVideoPreTreatment();

 public:
  AVSupportVideoPreTreatment();
  AVSupportVideoPreTreatment(const AVSupportVideoPreTreatment& other);
  AVSupportVideoPreTreatment& operator=(
      const AVSupportVideoPreTreatment& other);

  virtual std::int32_t SetPreTreatmentLevel(std::int32_t level) = 0;  // 0 off
};

// Another endpoint's camera pictures.
class VUROZIZI3R_API AVRemoteVideoDevice : public AVVideoDevice,
                                           public AVSupportVideoPreview {
 protected:
  ~AVRemoteVideoDevice() override;

 public:
  AVRemoteVideoDevice();
  AVRemoteVideoDevice(const AVRemoteVideoDevice& other);
  AVRemoteVideoDevice& operator=(const AVRemoteVideoDevice& other);
};

// Another endpoint's shared screen.
class VUROZIZI3R_API AVRemoteScreenVideoDevice
    : public AVVideoDevice,
      public AVSupportVideoPreview {
 protected:
  ~AVRemoteScreenVideoDevice() override;

 public:
  AVRemoteScreenVideoDevice();
  AVRemoteScreenVideoDevice(const AVRemoteScreenVideoDevice& other);
  AVRemoteScreenVideoDevice& operator=(const AVRemoteScreenVideoDevice& other);
};

// Another endpoint's played media file.
class VUROZIZI3R_API AVRemoteMediaFileVideoDevice
    : public AVVideoDevice,
      public AVSupportVideoPreview {
 protected:
  ~AVRemoteMediaFileVideoDevice() override;

 public:
  AVRemoteMediaFileVideoDevice();
  AVRemoteMediaFileVideoDevice(const AVRemoteMediaFileVideoDevice& other);
  AVRemoteMediaFileVideoDevice& operator=(
      const AVRemoteMediaFileVideoDevice& other);
};

// A local camera.
class VUROZIZI3R_API AVCameraDevice : public AVVideoDevice,
                                      public AVSupportVideoPreview,
                                      public AVSupportVideoPreTreatment {
 protected:
  ~AVCameraDevice() override;

 public:
  AVCameraDevice();
  AVCameraDevice(const AVCameraDevice& other);
  AVCameraDevice& operator=(const AVCameraDevice& other);
};

// The local screen, or a part of it, captured as pictures.
class VUROZIZI3R_API AVLocalScreenVideoDevice
    : public AVVideoDevice,
      public AVSupportVideoPreview,
      public AVSupportVideoPreTreatment {
 protected:
  ~AVLocalScreenVideoDevice() override;

 public:
  AVLocalScreenVideoDevice();
  AVLocalScreenVideoDevice(const AVLocalScreenVideoDevice& other);
  AVLocalScreenVideoDevice& operator=(const AVLocalScreenVideoDevice& other);

  virtual std::int32_t SetCaptureArea(std::int32_t left, std::int32_t top,
                                      std::int32_t right,
                                      std::int32_t bottom) = 0;
  virtual std::int32_t SetCaptureFrameRate(std::int32_t rate) = 0;
  virtual std::int32_t GetCaptureFrameRate() = 0;
  virtual std::int32_t SetCursorShown(bool shown) = 0;
};

// A local media file played as pictures.
class VUROZIZI3R_API AVLocalMediaFileVideoDevice
    : public AVVideoDevice,
      public AVSupportVideoPreview,
      public AVSupportVideoPreTreatment {
 protected:
  ~AVLocalMediaFileVideoDevice() override;

 public:
  AVLocalMediaFileVideoDevice();
  AVLocalMediaFileVideoDevice(const AVLocalMediaFileVideoDevice& other);
  AVLocalMediaFileVideoDevice& operator=(
      const AVLocalMediaFileVideoDevice& other);

  virtual std::int32_t OpenFile(const std::string& path) = 0;
  virtual std::int32_t CloseFile() = 0;
  virtual std::int32_t Play() = 0;
  virtual std::int32_t Pause() = 0;
  virtual std::int32_t Resume() = 0;
  virtual std::int32_t Seek(std::int32_t position_ms) = 0;
  virtual std::int32_t GetDurationMs() = 0;
  virtual std::int32_t GetPositionMs() = 0;
};

// Microphone, speaker and voice processing of the context.
class VUROZIZI3R_API AVAudioCtrl {
 protected:
  virtual ~AVAudioCtrl();

 public:
  AVAudioCtrl();
  AVAudioCtrl(const AVAudioCtrl& other);
  AVAudioCtrl& operator=(const AVAudioCtrl& other);

  virtual std::int32_t EnableMic(bool enable) = 0;
  virtual bool IsMicEnabled() = 0;
  virtual std::int32_t EnableSpeaker(bool enable) = 0;
  virtual bool IsSpeakerEnabled() = 0;
  virtual std::int32_t SetMicVolume(std::int32_t volume) = 0;  // 0 to 100
  virtual std::int32_t GetMicVolume() = 0;
  virtual std::int32_t SetSpeakerVolume(std::int32_t volume) = 0;
  virtual std::int32_t GetSpeakerVolume() = 0;
  virtual std::int32_t GetMicDynamicVolume() = 0;
  virtual std::int32_t GetSpeakerDynamicVolume() = 0;
  virtual std::int32_t EnableNoiseSuppression(bool enable) = 0;
  virtual std::int32_t EnableEchoCancellation(bool enable) = 0;
  virtual std::int32_t EnableAutoGain(bool enable) = 0;
  virtual std::int32_t SetVoiceType(std::int32_t type) = 0;
  virtual std::string GetQualityTips() = 0;
};

// Camera, screen sharing and the views of the context's video.
class VUROZIZI3R_API AVVideoCtrl {
 protected:
  virtual ~AVVideoCtrl();

 public:
  AVVideoCtrl();
  AVVideoCtrl(const AVVideoCtrl& other);
  AVVideoCtrl& operator=(const AVVideoCtrl& other);

  virtual std::int32_t EnableCamera(const std::string& id, bool enable) = 0;
  virtual std::int32_t EnableScreenShare(bool enable) = 0;
  virtual std::int32_t SetLocalVideoView(AVVideoRootView* view) = 0;
  virtual std::int32_t SetRemoteVideoView(AVVideoRootView* view) = 0;
  virtual std::string GetQualityTips() = 0;
};

// Settings of the kit's cloud processing engine.
class VUROZIZI3R_API AVCloudKestrelEngineCtrl {
 protected:
  virtual ~AVCloudKestrelEngineCtrl();

 public:
  AVCloudKestrelEngineCtrl();
  AVCloudKestrelEngineCtrl(const AVCloudKestrelEngineCtrl& other);
  AVCloudKestrelEngineCtrl& operator=(const AVCloudKestrelEngineCtrl& other);

  virtual std::int32_t SetConfig(const std::string& config) = 0;
};

// A processing engine that the host supplies as a module.
class VUROZIZI3R_API AVCustomKestrelEngineCtrl {
 protected:
  virtual ~AVCustomKestrelEngineCtrl();

 public:
  AVCustomKestrelEngineCtrl();
  AVCustomKestrelEngineCtrl(const AVCustomKestrelEngineCtrl& other);
  AVCustomKestrelEngineCtrl& operator=(const AVCustomKestrelEngineCtrl& other);

  virtual std::int32_t LoadEngine(const std::string& path) = 0;
  virtual std::int32_t UnloadEngine() = 0;
  virtual bool IsEngineLoaded() = 0;
  virtual std::int32_t SetParameter(const std::string& name,
                                    const std::string& value) = 0;
  virtual std::string GetParameter(const std::string& name) = 0;
  virtual std::int32_t Enable(bool enable) = 0;
  virtual bool IsEnabled() = 0;
  virtual std::string GetEngineVersion() = 0;
};

// Records the context's sound and pictures into an MP4 file.
class VUROZIZI3R_API AVMp4Recorder {
 protected:
  virtual ~AVMp4Recorder();

 public:
  AVMp4Recorder();
  AVMp4Recorder(const AVMp4Recorder& other);
  AVMp4Recorder& operator=(const AVMp4Recorder& other);

  virtual std::int32_t StartRecording(const std::string& path) = 0;
  virtual std::int32_t StopRecording() = 0;
  virtual bool IsRecording() = 0;
};

// Tries the local devices before entering a room.
class VUROZIZI3R_API AVDeviceTest {
 protected:
  virtual ~AVDeviceTest();

 public:
  AVDeviceTest();
  AVDeviceTest(const AVDeviceTest& other);
  AVDeviceTest& operator=(const AVDeviceTest& other);

  virtual std::int32_t StartMicTest() = 0;
  virtual std::int32_t StopMicTest() = 0;
  virtual std::int32_t GetMicTestLevel() = 0;  // 0 to 100
  virtual std::int32_t StartSpeakerTest(const std::string& sound_path) = 0;
  virtual std::int32_t StopSpeakerTest() = 0;
  virtual std::int32_t StartCameraTest(const std::string& id,
                                       AVVideoRootView* view) = 0;
  virtual std::int32_t StopCameraTest() = 0;
  virtual AVDeviceMgr* GetDeviceMgr() = 0;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_KIT_INTERFACES_H_

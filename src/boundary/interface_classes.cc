// Special members of the kit's interface classes, defined here so that their
// code and the classes' virtual tables are emitted (and exported) by this one
// file. The classes hold no data: each member only sets up the virtual tables
// (the compiler's part); the copy constructor and assignment copy nothing and
// the destructor does nothing of its own. A derived class's defaulted members
// call its bases' members, which is all there is to do.
#include "vurozizi3r/vurozizi3r.h"

// The class name is spliced into declarators, where parentheses cannot go.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(Class)   \
  Class::Class() = default;                          \
  Class::Class(const Class&) = default;              \
  Class& Class::operator=(const Class&) = default;   \
  Class::~Class() = default;
// NOLINTEND(bugprone-macro-parentheses)

namespace quillon {
namespace av {

VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVContext)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVEndpoint)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVDeviceMgr)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVAudioDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVMicDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVPlayerDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVRemoteAudioDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVAccompanyDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVVideoDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVExternalCapture)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVSupportVideoPreview)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVSupportVideoPreTreatment)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVRemoteVideoDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVRemoteScreenVideoDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVRemoteMediaFileVideoDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVCameraDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVLocalScreenVideoDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVLocalMediaFileVideoDevice)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVAudioCtrl)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVVideoCtrl)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVCloudKestrelEngineCtrl)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVCustomKestrelEngineCtrl)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVMp4Recorder)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVDeviceTest)
VUROZIZI3R_DEFINE_INTERFACE_MEMBERS(AVVideoRootView)

}  // namespace av
}  // namespace quillon

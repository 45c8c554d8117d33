#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The few icons the shell draws itself, as vector shapes in a square box.
namespace AppIcons {
enum class Icon {
  Eye,
  EyeOff,
  InfoOutline,
  Lock,
  // The entry screens.
  Star,
  StarOutline,
  Code,
  StickyNote,
  List,
  Server,
  Database,
  Key,
  Person,
  Email,
  Title,
  TextSnippet,
  Computer,
  Numbers,
  Cloud,
  Copy,
  MoreVert,
  Delete,
  EditNote,
  Search,
  Close,
  Menu,
  Grid,
  Label,
  Sort,
  Add,
  ArrowUp,
  ArrowDown,
  Download,
  Upload,
  Sync,
  Settings,
  Logout,
  ArrowBack,
  // Sign-in and dialogs.
  Restore,
  Check,
  ErrorOutline,
  // Settings, tag management and about.
  Timer,
  Power,
  Shield,
  Brightness,
  Language,
  Palette,
  Moon,
  Sun,
  Verified,
  Bug,
  Edit,
  Fingerprint,
  CloudSync,
  // The password generator.
  Symbols,
  // Sync.
  CloudUpload,
  CloudDownload,
  Paste,
  Warning,
  // The conflict page.
  Home,
};
void paint(QPainter &p, Icon icon, const QRectF &box, const QColor &color);
QIcon icon(Icon icon, const QColor &color, int size = 24);
} // namespace AppIcons

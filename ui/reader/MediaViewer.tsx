import { useMediaViewerStore } from './mediaViewerStore';

// The full-screen media viewer; shows nothing while closed.
export function MediaViewer() {
  const isOpen = useMediaViewerStore((s) => s.isOpen);
  const closeMedia = useMediaViewerStore((s) => s.closeMedia);
  if (!isOpen) return null;
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/90 text-zinc-100"
      role="dialog"
      aria-label="Media viewer"
      onClick={closeMedia}
    />
  );
}

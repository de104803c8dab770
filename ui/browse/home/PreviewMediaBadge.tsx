/** The mark of a preview that is no still picture, in the lower left corner. */
export function PreviewMediaBadge({ ext }: { ext: string }) {
  const e = ext.toLowerCase();
  const label = e === '.gif' ? 'GIF' : e === '.pdf' ? 'PDF' : null;
  const video = e === '.webm' || e === '.mp4' || e === '.mov';
  if (!label && !video) return null;
  return (
    <span data-testid="preview-badge" className="pointer-events-none absolute bottom-2 left-2">
      {video ? (
        <span className="flex h-7 w-7 items-center justify-center rounded-full bg-black/60 text-white">
          <svg viewBox="0 0 24 24" fill="currentColor" aria-label="Video" className="h-3.5 w-3.5">
            <path d="M8 5v14l11-7z" />
          </svg>
        </span>
      ) : (
        <span className="rounded bg-black/60 px-1.5 py-0.5 text-[10px] font-bold text-white">{label}</span>
      )}
    </span>
  );
}

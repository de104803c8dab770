// The header's line icons; they take the current text colour. Each action
// has a drawing of its own, so that no two buttons of the header look alike.
const PATHS = {
  chevronLeft: 'M15 18l-6-6 6-6',
  // Watching a thread is being told of its new posts: a bell.
  bell: 'M6 16V11a6 6 0 0 1 12 0v5l2 2H4zM10 21h4',
  // Hiding the posts already read: a struck-out eye.
  eyeOff: 'M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12zM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM3 3l18 18',
  refresh: 'M21 12a9 9 0 1 1-3-6.7L21 8M21 3v5h-5',
  // Going to a post by its number: a number sign.
  postNumber: 'M5 9h14M5 15h14M10 4L8 20M16 4l-2 16',
  order: 'M7 4v16M3 16l4 4 4-4M17 20V4M13 8l4-4 4 4',
  person: 'M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4 21a8 8 0 0 1 16 0',
  // Saving the thread as Markdown: the Markdown mark, an M beside a down arrow in a frame.
  markdown: 'M2 6h20v12H2zM6 15V9l2.5 3L11 9v6M17 9v6M14.5 12.5L17 15l2.5-2.5',
  // Folding low-signal replies away: two chevrons meeting.
  collapse: 'M7 4l5 5 5-5M7 20l5-5 5 5',
  cross: 'M6 6l12 12M18 6L6 18',
  archive: 'M3 4h18v4H3zM5 8v12h14V8M10 12h4',
} as const;

export type HeaderIconName = keyof typeof PATHS;

export function HeaderIcon({ name, filled = false, className = 'h-4 w-4' }: { name: HeaderIconName; filled?: boolean; className?: string }) {
  return (
    <svg viewBox="0 0 24 24" fill={filled ? 'currentColor' : 'none'} fillOpacity={filled ? 0.25 : undefined} stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" className={className} aria-hidden="true">
      <path d={PATHS[name]} />
    </svg>
  );
}

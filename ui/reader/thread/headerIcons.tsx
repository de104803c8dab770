// The header's line icons; they take the current text colour.
const PATHS = {
  chevronLeft: 'M15 18l-6-6 6-6',
  eye: 'M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12zM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6z',
  eyeOff: 'M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12zM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM3 3l18 18',
  refresh: 'M21 12a9 9 0 1 1-3-6.7L21 8M21 3v5h-5',
  magnifier: 'M11 18a7 7 0 1 0 0-14 7 7 0 0 0 0 14zM20 20l-3.5-3.5',
  order: 'M7 4v16M3 16l4 4 4-4M17 20V4M13 8l4-4 4 4',
  person: 'M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4 21a8 8 0 0 1 16 0',
  download: 'M12 3v12M7 10l5 5 5-5M5 21h14',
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

/** Whole hours and minutes: "0m", "45m", "1h 1m", "25h 0m"; seconds under a minute are dropped. */
export function formatTimeSpent(seconds: number): string {
  if (!(seconds > 0)) return '0m';
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  return h === 0 ? `${m}m` : `${h}h ${m}m`;
}

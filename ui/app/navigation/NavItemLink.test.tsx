import { render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { NavItemLink } from './NavItemLink';
import { libraryNavItems, mainNavItems, settingsNavItem } from './navItems';

const all = [...mainNavItems, ...libraryNavItems, settingsNavItem];

function draw(path: string, collapsed = false, watchlistUnread = 0, filterWatcherUnseen = 0) {
  render(
    <MemoryRouter initialEntries={[path]}>
      {all.map((item) => (
        <NavItemLink key={item.to} item={item} collapsed={collapsed} watchlistUnread={watchlistUnread} filterWatcherUnseen={filterWatcherUnseen} />
      ))}
    </MemoryRouter>,
  );
  const active = screen.getAllByRole('link').filter((a) => a.getAttribute('aria-current') === 'page');
  return active.map((a) => a.getAttribute('href'));
}

describe('NavItemLink', () => {
  it.each([
    ['/', ['/']],
    ['/board/g/thread/1', []],
    ['/settings', ['/settings']],
    ['/stats', ['/stats']],
    ['/statsx', []],
  ])('on %s the active entries are %j', (path, active) => {
    expect(draw(path)).toEqual(active);
  });

  it('shows the counts in full as pills, never on Settings, and none at 0', () => {
    draw('/', false, 1234, 3);
    expect(screen.getAllByTestId('nav-badge').map((b) => b.textContent)).toEqual(['1234', '3']);
  });

  it('collapsed: a dot instead of the number, the bare label as tooltip', () => {
    draw('/', true, 5, 0);
    expect(screen.queryByTestId('nav-badge')).toBeNull();
    expect(screen.getAllByTestId('nav-dot')).toHaveLength(1);
    expect(screen.getByTitle('Watchlist').querySelector('[data-testid="nav-dot"]')).not.toBeNull();
  });
});

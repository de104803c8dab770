import { useEffect, useLayoutEffect, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useSettingsStore } from '../settings/settingsStore';
import { DARK_SCHEME_QUERY, applyDarkClass, applyTheme } from './applyTheme';

/** The look the host read from the store file before the page ran (absent outside the host). */
interface StartLook {
  theme: string;
  trueBlackMode: boolean;
}
function startLook(): StartLook | null {
  const look = (window as { __DW_START_LOOK__?: Partial<StartLook> }).__DW_START_LOOK__;
  return look && typeof look.theme === 'string' ? { theme: look.theme, trueBlackMode: look.trueBlackMode === true } : null;
}

// The outermost component: turns the appearance settings into the classes
// and styles of the document's root element. Renders its children unchanged.
// Until the settings have loaded, the theme is the one the host read from the
// store file, so the first frames do not flash the defaults' look.
export function ThemeProvider({ children }: { children: ReactNode }) {
  const s = useSettingsStore(
    useShallow((st) => ({
      hasHydrated: st.hasHydrated,
      theme: st.theme,
      trueBlackMode: st.trueBlackMode,
      fontScale: st.fontScale,
      lineHeight: st.lineHeight,
      fontDesign: st.fontDesign,
      reduceMotion: st.reduceMotion,
      accentHex: st.getAccentHex(),
    })),
  );
  const early = s.hasHydrated ? null : startLook();
  const theme = early?.theme ?? s.theme;
  const trueBlackMode = early?.trueBlackMode ?? s.trueBlackMode;

  useLayoutEffect(() => {
    applyTheme(document.documentElement, {
      theme,
      accentHex: s.accentHex,
      trueBlackMode,
      reduceMotion: s.reduceMotion,
      fontScale: s.fontScale,
      lineHeight: s.lineHeight,
      fontDesign: s.fontDesign,
    });
  }, [theme, s.accentHex, trueBlackMode, s.fontScale, s.lineHeight, s.fontDesign, s.reduceMotion]);

  useEffect(() => {
    if (theme !== 'system' || typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const onChange = (e: MediaQueryListEvent) => applyDarkClass(document.documentElement, e.matches);
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }, [theme]);

  return <>{children}</>;
}

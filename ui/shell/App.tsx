import { Suspense, lazy } from 'react';
import { BrowserRouter, Route, Routes, Link } from 'react-router';
import { appName, appVersion } from './buildConfig';

const SettingsView = lazy(() => import('./views/SettingsView'));
const HomeView = lazy(() => import('./views/HomeView'));

export function App() {
  return (
    <BrowserRouter>
      <div data-testid="app-frame" className="flex h-full">
        <nav className="w-48 p-3 border-r border-slate-700">
          <div className="font-bold">{appName}</div>
          <div className="text-xs opacity-60">v{appVersion}</div>
          <ul className="mt-4 space-y-1 text-sm">
            <li><Link to="/">Home</Link></li>
            <li><Link to="/settings">Settings</Link></li>
          </ul>
        </nav>
        <main className="flex-1 p-4">
          <Suspense fallback={<div data-testid="view-loading">Loading…</div>}>
            <Routes>
              <Route path="/" element={<HomeView />} />
              <Route path="/settings" element={<SettingsView />} />
              <Route path="*" element={<HomeView />} />
            </Routes>
          </Suspense>
        </main>
      </div>
    </BrowserRouter>
  );
}
